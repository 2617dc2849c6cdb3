on error cont
INSERT INTO Holidays (Day_Off) VALUES (#02/06/2030#);
Qry_Insert_Holiday p_date "30/10/2024";
INSERT INTO Holidays (Day_Off) VALUES (#02/07/2030#);
