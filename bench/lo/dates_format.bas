' Date arithmetic and Format: calendar parts, DateAdd and DateDiff, number and date layouts.
Sub Main
    Dim i As Long, d As Date, total As Long, s As String
    d = DateSerial(1996, 1, 1)
    For i = 1 To 20000
        d = DateAdd("d", 1, d)
        total = total + Year(d) + Weekday(d) + DateDiff("m", #1/1/1996#, d)
        s = Format(i * 1.25, "#,##0.00") & Format(i / 20000, "0.0%") & Format(d, "yyyy-mm-dd")
        total = total + Len(s)
    Next i
    Report total
End Sub
