INSERT INTO Activity_Titles (ActT_Date, ActT_Title)
comment a keyword line inside a command is handled as a keyword
    VALUES (#03/04/2030#, 'three
   lines');
