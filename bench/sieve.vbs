' Sieve of Eratosthenes, thirty passes.
Dim flags(30000), pass, i, k, count
For pass = 1 To 30
    For i = 2 To 30000
        flags(i) = True
    Next
    count = 0
    For i = 2 To 30000
        If flags(i) Then
            count = count + 1
            For k = i + i To 30000 Step i
                flags(k) = False
            Next
        End If
    Next
Next
WScript.Echo count
