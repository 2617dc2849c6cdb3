on error cont
comment two blanks after the name: the first value is read as an unnamed pair
Qry_Probe_Two  p_Long "1" p_Text "two blanks";
comment a name without a value ends the parsing; the query runs with what was given
Qry_Probe_Two p_Text "unfinished" p_Long "7" p_Text;
comment an empty value
Qry_Probe_Two p_Long "8" p_Text "";
