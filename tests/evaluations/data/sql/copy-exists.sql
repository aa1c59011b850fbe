FROM VxEStVeranlagung VxEStVeranlagung
WHERE  EXISTS 
(SELECT t1a.VxPersEStVeranlId as VxPersEStVeranlId 
FROM VxPersEStVeranlagung t1a
WHERE   t1a.VxPersEStVeranlVeranlId=VxEStVeranlagung.VxEStVeranlagungId AND t1a.VxPersEStVeranlPersId IN (1, 2)
) AND VxEStVeranlagung.VxEStVeranlagungJahr = 2011
