' The counting loop of loop_sum over Variants: every operation takes the Variant rules.
Sub Main
    Dim i, total
    total = 0
    For i = 1 To 1000000
        total = total + i Mod 7
        If total > 100000 Then total = total - 100000
    Next i
    Report total
End Sub
