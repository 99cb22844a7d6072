EX #b*#
