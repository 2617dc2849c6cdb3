on error cont
Qry_No_Such_Query p_Long "1";
INSERT INTO Holidays (Day_Off) VALUES (#02/05/2030#);
