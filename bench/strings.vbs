' String building and searching.
Dim s, i, hits
s = "" : hits = 0
For i = 1 To 20000
    s = s & Chr(65 + i Mod 26)
    If Len(s) > 200 Then s = Mid(s, 100)
    If InStr(s, "XYZ") > 0 Then hits = hits + 1
Next
WScript.Echo hits
