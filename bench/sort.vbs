' Shell sort of 20,000 pseudo-random numbers, then a check that they are in order.
Dim a(20000), n, i, j, gap, x, seed, bad
n = 20000 : seed = 12345 : bad = 0
For i = 1 To n
    seed = (seed * 1103 + 12345) Mod 65536
    a(i) = seed
Next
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
    Next
    gap = gap \ 2
Loop
For i = 2 To n
    If a(i - 1) > a(i) Then bad = bad + 1
Next
WScript.Echo a(1) & " " & a(n) & " " & bad
