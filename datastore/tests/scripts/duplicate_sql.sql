INSERT INTO Holidays (Day_Off) VALUES (#02/06/2030#);
INSERT INTO Holidays (Day_Off) VALUES (#10/30/2024#);
INSERT INTO Holidays (Day_Off) VALUES (#02/07/2030#);
