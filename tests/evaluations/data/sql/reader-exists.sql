FROM VxEStVeranlagung t1
WHERE  EXISTS 
(SELECT t1a.VxPersEStVeranlId as VxPersEStVeranlId 
FROM VxPersEStVeranlagung t1a
WHERE   t1a.VxPersEStVeranlVeranlId=t1.VxEStVeranlagungId AND t1a.VxPersEStVeranlPersId = 5
) AND t1.VxEStVeranlagungJahr = 2009
