' String building and searching: temporaries and automation strings.
Sub Main
    Dim s As String, i As Long, hits As Long
    For i = 1 To 20000
        s = s & Chr(65 + i Mod 26)
        If Len(s) > 200 Then s = Mid(s, 100)
        If InStr(s, "XYZ") > 0 Then hits = hits + 1
    Next i
    Report hits
End Sub
