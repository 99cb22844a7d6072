AG !err
