' A typed counting loop: Long arithmetic, Mod and a comparison per step.
Sub Main
    Dim i As Long, total As Long
    For i = 1 To 3000000
        total = total + i Mod 7
        If total > 1000000 Then total = total - 1000000
    Next i
    Report total
End Sub
