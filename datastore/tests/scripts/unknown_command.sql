display Half way
insert into Holidays (Day_Off) values (#02/01/2030#);
SELECT * FROM Holidays;
INSERT INTO Holidays (Day_Off) VALUES (#02/02/2030#);
