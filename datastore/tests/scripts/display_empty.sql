display Something first
INSERT INTO Holidays (Day_Off) VALUES (#01/02/2030#);
display
