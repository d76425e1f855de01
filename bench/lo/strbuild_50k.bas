' String building: 50000 appends of a number and a comma to one String.
Sub Main
    Dim s As String, i As Long
    For i = 1 To 50000
        s = s & CStr(i) & ","
    Next i
    Report Len(s)
End Sub
