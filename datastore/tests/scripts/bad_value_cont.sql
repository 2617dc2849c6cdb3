on error continue
INSERT INTO Holidays (Day_Off) VALUES (#02/03/2030#);
Qry_Probe_Two p_Long "twelve" p_Text "x";
INSERT INTO Holidays (Day_Off) VALUES (#02/04/2030#);
