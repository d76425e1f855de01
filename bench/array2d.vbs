' A 200 x 200 matrix filled and summed row by row, ten passes.
Dim m(200, 200), pass, i, j, total
total = 0
For pass = 1 To 10
    For i = 1 To 200
        For j = 1 To 200
            m(i, j) = (i * j + pass) / 7
        Next
    Next
    For i = 1 To 200
        For j = 1 To 200
            total = total + m(i, j)
        Next
    Next
Next
WScript.Echo total
