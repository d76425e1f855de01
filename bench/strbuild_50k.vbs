' String building: 50000 appends of a number and a comma to one string.
Dim s, i
s = ""
For i = 1 To 50000
    s = s & CStr(i) & ","
Next
WScript.Echo Len(s)
