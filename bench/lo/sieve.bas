' Sieve of Eratosthenes over a fixed Boolean array, thirty passes.
Sub Main
    Dim flags(2 To 30000) As Boolean
    Dim pass As Long, i As Long, k As Long, count As Long
    For pass = 1 To 30
        For i = 2 To 30000
            flags(i) = True
        Next i
        count = 0
        For i = 2 To 30000
            If flags(i) Then
                count = count + 1
                For k = i + i To 30000 Step i
                    flags(k) = False
                Next k
            End If
        Next i
    Next pass
    Report count
End Sub
