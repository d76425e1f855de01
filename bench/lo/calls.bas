' Recursive function calls: the frame pool and the continuation stack.
Function Fib(n As Long) As Long
    If n < 2 Then
        Fib = n
    Else
        Fib = Fib(n - 1) + Fib(n - 2)
    End If
End Function

Sub Main
    Report Fib(24)
End Sub
