
m.pds         