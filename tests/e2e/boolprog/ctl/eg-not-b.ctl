EG !B
