// A sample for comparing the two programs: constants, globals, procedures with arguments, loops,
// conditions, strings, a public entry and an include-free menu.

constant Limit = 10, Step = 0x2

integer total
string title[40] = "Cross check"

integer proc Sum(integer first, integer last)
    integer i, s = 0
    for i = first to last
        s = s + i
    endfor
    return (s)
end

proc Report(var integer n)
    if n > Limit
        Message(title, ": large ", n)
    elseif n == 0
        Message(title, ": none")
    else
        Message(title, ": ", n)
    endif
    n = n - Step
end

public proc Count()
    integer k = 0
    loop
        k = k + 1
        if k >= 3
            break
        endif
    endloop
    total = Sum(1, k)
    Report(total)
end

proc Main()
    while total < Limit
        Count()
        total = total + Step
    endwhile
end
