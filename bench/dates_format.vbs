' Date arithmetic and formatting: the nearest VBScript has to the same work.
Dim i, d, total, s
d = DateSerial(1996, 1, 1) : total = 0
For i = 1 To 20000
    d = DateAdd("d", 1, d)
    total = total + Year(d) + Weekday(d) + DateDiff("m", #1/1/1996#, d)
    s = FormatNumber(i * 1.25, 2) & FormatPercent(i / 20000, 1) & Year(d) & "-" & Right("0" & Month(d), 2) & "-" & Right("0" & Day(d), 2)
    total = total + Len(s)
Next
WScript.Echo total
