' Integer and floating-point arithmetic in nested loops.
Dim i, j, total
total = 0
For i = 1 To 2000
    For j = 1 To 500
        total = total + (i Mod 7) * j / 3
    Next
Next
WScript.Echo total
