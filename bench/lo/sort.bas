' Shell sort of 20,000 pseudo-random Longs, then a check that they are in order.
Sub Main
    Dim a(1 To 20000) As Long
    Dim n As Long, i As Long, j As Long, gap As Long, x As Long, seed As Long, bad As Long
    n = 20000
    seed = 12345
    For i = 1 To n
        seed = (seed * 1103 + 12345) Mod 65536
        a(i) = seed
    Next i
    gap = n \ 2
    Do While gap > 0
        For i = gap + 1 To n
            x = a(i)
            j = i
            Do While j > gap
                If a(j - gap) <= x Then Exit Do
                a(j) = a(j - gap)
                j = j - gap
            Loop
            a(j) = x
        Next i
        gap = gap \ 2
    Loop
    For i = 2 To n
        If a(i - 1) > a(i) Then bad = bad + 1
    Next i
    Report a(1) & " " & a(n) & " " & bad
End Sub
