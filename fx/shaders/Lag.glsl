// The picture's inertial lag: the effect rides the body, late by the spring displacement
// that the engine low-passes over the body at field resolution.

// How far back, in uv, lies the effect's point that the output shows at uv0 (0..1 over
// the output). A body at rest gives none.
vec2 fxLag( vec2 uv0 )
{
#if FX_GENERIC_INERTIA && !defined( FX_INERTIA_OFF )
	if( Inertia > 0.0 )
	{
		vec2 Dm = texture( inertiaField, clamp( uv0, 0.0, 1.0 ) ).rg;
		float dl = length( Dm );
		if( dl > 0.02 ) Dm *= 0.02 / dl;
		Dm *= smoothstep( 0.0015, 0.005, dl );
		return Dm * Inertia;
	}
#endif
	return vec2( 0.0 );
}

// Where on the output the effect's point at uv shows: the lag undone, by two steps of the
// fixed point uv0 = uv + fxLag( uv0 ).
vec2 fxLagged( vec2 uv )
{
	vec2 uv0 = uv + fxLag( uv );
	return uv + fxLag( uv0 );
}
