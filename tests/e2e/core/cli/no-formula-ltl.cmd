m.pds
