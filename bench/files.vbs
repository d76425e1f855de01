' File streams: the same lines written and read back through FileSystemObject (the
' record part has no counterpart there).
Dim fso, path, f, i, total, fields
Set fso = CreateObject("Scripting.FileSystemObject")
path = fso.BuildPath(fso.GetSpecialFolder(2), "qvb-bench-files.txt")
Set f = fso.CreateTextFile(path, True)
For i = 1 To 20000
    f.WriteLine i & ",""line"""
Next
f.Close
total = 0
Set f = fso.OpenTextFile(path, 1)
Do While Not f.AtEndOfStream
    fields = Split(f.ReadLine, ",")
    total = total + CLng(fields(0))
Loop
f.Close
fso.DeleteFile path
WScript.Echo total
