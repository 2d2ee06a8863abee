// The record-set layer; this file keeps the library non-empty until it lands.
