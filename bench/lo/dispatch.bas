' Select Case over Long variables: one branch of eight taken per step.
Sub Main
    Dim i As Long, k As Long, a As Long, b As Long, c As Long, d As Long
    For i = 1 To 1000000
        k = i Mod 8
        Select Case k
            Case 0
                a = a + 1
            Case 1, 2
                b = b + 1
            Case 3 To 5
                c = c + 1
            Case Is > 6
                d = d + 1
            Case Else
                a = a - 1
        End Select
    Next i
    Report a & " " & b & " " & c & " " & d
End Sub
