' Late-bound member calls on a dictionary.
Set d = CreateObject("Scripting.Dictionary")
For i = 1 To 20000
    d.Add "k" & i, i
Next
total = 0
For i = 1 To 20000
    total = total + d("k" & i)
Next
n = 0
For Each k In d
    If d.Exists(k) Then n = n + 1
Next
WScript.Echo total & " " & n
