# cmake -DFROM=file -DTO=file -P crlf_text.cmake: a copy of a text file with CR LF line ends,
# as Windows editors expect them.
file(READ ${FROM} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TO} "${text}")
