' File streams: writes 20000 lines with Write #, reads them back with Input # and moves
' 20000 Long records with Put and Get, in the TEMP folder.
Sub Main
    Dim path As String, i As Long, n As Long, s As String, total As Long
    path = BenchDir() & "/qvb-bench-files.dat"
    Open path For Output As #1
    For i = 1 To 20000
        Write #1, i, "line"
    Next i
    Close #1
    Open path For Input As #1
    Do While Not EOF(1)
        Input #1, n, s
        total = total + n
    Loop
    Close #1
    Kill path
    Open path For Random As #1 Len = 4
    For i = 1 To 20000
        Put #1, , i
    Next i
    For i = 1 To 20000
        Get #1, i, n
        total = total - n
    Next i
    Close #1
    Kill path
    Report total
End Sub
