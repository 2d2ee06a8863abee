// The report renderer; this file keeps the library non-empty until it lands.
