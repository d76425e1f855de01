' A 200 x 200 Double matrix filled and summed row by row, ten passes.
Sub Main
    Dim m(1 To 200, 1 To 200) As Double
    Dim pass As Long, i As Long, j As Long, total As Double
    For pass = 1 To 10
        For i = 1 To 200
            For j = 1 To 200
                m(i, j) = (i * j + pass) / 7
            Next j
        Next i
        For i = 1 To 200
            For j = 1 To 200
                total = total + m(i, j)
            Next j
        Next i
    Next pass
    Report total
End Sub
