
/* Two result rows for m.pds, first and second, one below the other. */
m.pds     first    
m.pds     second    
