' The counting loop of loop_sum over Variants, as every VBScript variable is.
Dim i, total
total = 0
For i = 1 To 1000000
    total = total + i Mod 7
    If total > 100000 Then total = total - 100000
Next
WScript.Echo total
