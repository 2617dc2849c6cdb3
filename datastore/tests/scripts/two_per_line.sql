INSERT INTO Holidays (Day_Off) VALUES (#01/05/2030#);INSERT INTO Activity_Titles (ActT_Date, ActT_Title) VALUES (#01/08/2030#, 'x
y');
INSERT INTO Holidays (Day_Off) VALUES (#01/06/2030#); INSERT INTO Holidays (Day_Off) VALUES (#01/07/2030#);
;
