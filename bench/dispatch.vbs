' Select Case: one branch of eight taken per step.
Dim i, k, a, b, c, d
a = 0 : b = 0 : c = 0 : d = 0
For i = 1 To 1000000
    k = i Mod 8
    Select Case k
        Case 0
            a = a + 1
        Case 1, 2
            b = b + 1
        Case 3, 4, 5
            c = c + 1
        Case 7
            d = d + 1
        Case Else
            a = a - 1
    End Select
Next
WScript.Echo a & " " & b & " " & c & " " & d
