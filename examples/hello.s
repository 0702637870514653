// hello.s - the smallest complete macro: it greets the user when it runs, as many times as asked.

constant Greetings = 2

string greeting[32] = "Hello from Quib"

proc Main()
    integer shown = 0

    while shown < Greetings
        Message(greeting, " (", shown + 1, ")")
        shown = shown + 1
    endwhile
end
