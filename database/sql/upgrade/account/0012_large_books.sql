-- Lists that grow without bound (products, customers, providers) are no longer read
-- whole by the windows: a combo finds rows by the start of the code as typed, case
-- folded, through these indexes. Their order is the bytes' order, so a prefix is one
-- range of the index and its first rows come without sorting the rest.
create index if not exists tProduct_fCode_prefix on tProduct ((lower(fCode) collate "C"));
create index if not exists tCustomer_fCode_prefix on tCustomer ((lower(fCode) collate "C"));
create index if not exists tProvider_fCode_prefix on tProvider ((lower(fCode) collate "C"));
-- The catalogue windows read these tables a page at a time in the order of the code.
create index if not exists tProduct_fCode_fID on tProduct (fCode, fID);
create index if not exists tCustomer_fCode_fID on tCustomer (fCode, fID);
create index if not exists tProvider_fCode_fID on tProvider (fCode, fID);
