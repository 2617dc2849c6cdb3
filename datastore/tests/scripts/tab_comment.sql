	comment behind a tab;
