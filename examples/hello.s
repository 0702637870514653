// hello.s - the smallest complete macro: it greets the user when it runs.

string greeting[32] = "Hello from Quib"

proc Main
    Message(greeting)
end
