display Before the question
INSERT INTO Holidays (Day_Off) VALUES (#02/08/2030#);
question Really raise the invoices
INSERT INTO Holidays (Day_Off) VALUES (#02/09/2030#);
