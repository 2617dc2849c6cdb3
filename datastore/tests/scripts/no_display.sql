INSERT INTO Holidays (Day_Off) VALUES (#01/02/2030#);
INSERT INTO Holidays (Day_Off) VALUES (#01/03/2030#);
