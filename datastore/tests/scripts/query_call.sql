comment every declared type, then a call without parameters
Qry_Probe p_Long "123456" p_Int "-3" p_Byte "200" p_Bool "True" p_Cur "80.10" p_Sgl "2.5" p_Dbl "0.125" p_Date "16/11/2024 10:30" p_Text "a value with blanks";
qry_probe_none;
