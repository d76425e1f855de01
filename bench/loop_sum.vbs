' A counting loop: arithmetic, Mod and a comparison per step.
Dim i, total
total = 0
For i = 1 To 3000000
    total = total + i Mod 7
    If total > 1000000 Then total = total - 1000000
Next
WScript.Echo total
