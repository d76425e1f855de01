' Integer and floating-point arithmetic in nested loops.
Sub Main
    Dim i As Long, j As Long, total As Double
    For i = 1 To 2000
        For j = 1 To 500
            total = total + (i Mod 7) * j / 3
        Next j
    Next i
    Report total
End Sub
